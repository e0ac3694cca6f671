/*
 * Picks the first installed family from a fixed preference list, matched against the font database
 * without regard to case, and sets it to 12 pixels. When none of them is installed, the
 * default-constructed QFont keeps the application's default family.
 */
#include "platform/ProgramFont.h"

#include <QFontDatabase>
#include <QStringList>

QFont programFont() {
    static const char* const kFaces[] = {"SimSun",
                                         "宋体",
                                         "NSimSun",
                                         "AR PL SungtiL GB",
                                         "Noto Serif CJK SC",
                                         "Source Han Serif SC",
                                         "Noto Sans CJK SC",
                                         "WenQuanYi Micro Hei"};
    const QStringList families = QFontDatabase::families();
    QFont font;
    for (const char* face : kFaces) {
        const QString name = QString::fromUtf8(face);
        if (families.contains(name, Qt::CaseInsensitive)) {
            font = QFont(name);
            break;
        }
    }
    font.setPixelSize(12);
    return font;
}
