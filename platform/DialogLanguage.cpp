/*
 * Loads Qt's zh_CN catalogue from Qt's own translations folder. The translator is a child of the
 * application, so it lives as long as the application, and it is deleted at once when the file
 * will not load.
 */
#include "platform/DialogLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool installChineseDialogTexts() {
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
