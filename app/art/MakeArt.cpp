// Draws the banner (425 x 32) and the application icon of the main window.
// Run once by hand; the pictures it writes are committed beside it:
//   quarvex_art <out-folder>
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

static QFont cjkFont(int pixels, bool bold) {
    const QStringList families = QFontDatabase::families();
    for (const char* face : {"Noto Serif CJK SC", "Noto Sans CJK SC"}) {
        if (families.contains(QString::fromUtf8(face))) {
            QFont f(QString::fromUtf8(face));
            f.setPixelSize(pixels);
            f.setBold(bold);
            return f;
        }
    }
    QFont f;
    f.setPixelSize(pixels);
    return f;
}

// A magnifier over a page: the program looks into files.
static void drawMark(QPainter& p, const QRectF& box) {
    const qreal s = box.width();
    p.save();
    p.translate(box.topLeft());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 235));
    QPainterPath page;
    page.moveTo(s * 0.18, s * 0.08);
    page.lineTo(s * 0.62, s * 0.08);
    page.lineTo(s * 0.80, s * 0.26);
    page.lineTo(s * 0.80, s * 0.92);
    page.lineTo(s * 0.18, s * 0.92);
    page.closeSubpath();
    p.drawPath(page);
    p.setBrush(QColor(200, 215, 235));
    QPainterPath fold;
    fold.moveTo(s * 0.62, s * 0.08);
    fold.lineTo(s * 0.62, s * 0.26);
    fold.lineTo(s * 0.80, s * 0.26);
    fold.closeSubpath();
    p.drawPath(fold);
    p.setPen(QPen(QColor(30, 90, 160), s * 0.05));
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(s * 0.28, s * (0.40 + i * 0.12)),
                   QPointF(s * 0.58, s * (0.40 + i * 0.12)));
    p.setPen(QPen(QColor(230, 120, 20), s * 0.09, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(s * 0.60, s * 0.62), s * 0.17, s * 0.17);
    p.drawLine(QPointF(s * 0.72, s * 0.74), QPointF(s * 0.90, s * 0.92));
    p.restore();
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");

    QImage banner(425, 32, QImage::Format_RGB32);
    QPainter p(&banner);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 425, 0);
    g.setColorAt(0, QColor(18, 62, 122));
    g.setColorAt(1, QColor(52, 128, 196));
    p.fillRect(banner.rect(), g);
    p.setPen(QColor(255, 255, 255, 28));
    for (int x = -32; x < 425; x += 12)
        p.drawLine(x, 32, x + 32, 0);
    drawMark(p, QRectF(6, 2, 28, 28));
    p.setPen(Qt::white);
    p.setFont(cjkFont(17, true));
    p.drawText(QRect(40, 0, 200, 32), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Quarvex"));
    p.setFont(cjkFont(14, false));
    p.drawText(QRect(120, 0, 295, 32), Qt::AlignVCenter | Qt::AlignRight,
               QStringLiteral("文件类型识别 · 看内容，不看扩展名"));
    p.end();
    banner.save(out + QStringLiteral("/banner.png"));

    QImage icon(64, 64, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter q(&icon);
    q.setRenderHint(QPainter::Antialiasing);
    q.setPen(Qt::NoPen);
    q.setBrush(QColor(30, 90, 160));
    q.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    drawMark(q, QRectF(6, 6, 52, 52));
    q.end();
    icon.save(out + QStringLiteral("/icon.png"));
    return 0;
}
