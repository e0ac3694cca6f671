#include "online/EntryNames.h"

#include <QRegularExpression>

namespace {

// The programs and the library that make up the program folder.
const char* const kOwnFiles[] = {"quarvex", "quarvex-id", "quarvex-defs", "run.sh"};

} // namespace

bool isProgramCode(const QString& fileName) {
    const QString name = fileName.toLower();
    if (name.endsWith(QLatin1String(".exe")) || name.endsWith(QLatin1String(".dll")))
        return true;
    static const QRegularExpression sharedObject(QStringLiteral("\\.so(\\.[0-9]+)*$"));
    if (sharedObject.match(name).hasMatch())
        return true;
    for (const char* own : kOwnFiles)
        if (name == QLatin1String(own))
            return true;
    return false;
}

QString extractedFileName(const QString& entryName) {
    const qsizetype cut =
        qMax(entryName.lastIndexOf(QLatin1Char('/')), entryName.lastIndexOf(QLatin1Char('\\')));
    const QString name = entryName.mid(cut + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    if (name.contains(QChar(0)) || isProgramCode(name))
        return {};
    // The archive being extracted is not written over by one of its entries.
    if (name.compare(QLatin1String("db_tmp.zip"), Qt::CaseInsensitive) == 0)
        return {};
    return name;
}
