// Draws the banner (425 x 32) and the application icon of the main window.
// Run once by hand; the pictures it writes are committed beside it:
//   quarvex_art <out-folder>
// The build runs it for the desktop icon at the sizes of the icon theme:
//   quarvex_art --icons <out-folder>    (writes <out>/<N>x<N>/apps/quarvex.png)
#include <QApplication>
#include <QDir>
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

// The icon, drawn for 64 x 64 and scaled so that every size is drawn sharp.
static QImage drawIcon(int size) {
    QImage icon(size, size, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter q(&icon);
    q.setRenderHint(QPainter::Antialiasing);
    q.scale(size / 64.0, size / 64.0);
    q.setPen(Qt::NoPen);
    q.setBrush(QColor(30, 90, 160));
    q.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    drawMark(q, QRectF(6, 6, 52, 52));
    q.end();
    return icon;
}

// No text in the icon, so no application object and no display are needed.
static int writeThemeIcons(const QString& out) {
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(out).arg(size);
        if (!QDir().mkpath(folder) || !drawIcon(size).save(folder + QStringLiteral("/quarvex.png")))
            return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc > 2 && QByteArray(argv[1]) == "--icons")
        return writeThemeIcons(QString::fromLocal8Bit(argv[2]));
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

    drawIcon(64).save(out + QStringLiteral("/icon.png"));
    return 0;
}
