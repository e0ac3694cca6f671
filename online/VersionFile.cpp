/*
 * Parses the version file once into the DOM held in doc_ and answers position-based and name-based
 * lookups on it. A lookup throws VersionFileError on a shape it will not read instead of returning
 * partial data.
 */
#include "online/VersionFile.h"

#include <QXmlStreamReader>

VersionFile::VersionFile(const QByteArray& xml) {
    // The stream reader never loads anything from outside the document, and
    // it caps the expansion of entities that the document declares itself.
    QXmlStreamReader reader(xml);
    // Passing false turns namespace processing off, so names are matched as written, prefix
    // included.
    if (!doc_.setContent(&reader, false))
        throw VersionFileError("the version file is not well-formed XML");
}

int VersionFile::itemCount() const {
    return doc_.elementsByTagName(QStringLiteral("Item")).count();
}

QDomElement VersionFile::entry(int i) const {
    const QDomElement list = doc_.documentElement().firstChildElement(QStringLiteral("VerCHK"));
    const QDomNodeList children = list.childNodes();
    // Positions count every child node, not only elements, so position 0 is the first child left
    // after whitespace-only text is dropped.
    if (list.isNull() || i < 0 || i >= children.count())
        throw VersionFileError("no entry at this position");
    const QDomNode node = children.at(i);
    if (!node.isElement())
        throw VersionFileError("the entry is not an element");
    return node.toElement();
}

QString VersionFile::field(const QDomElement& entry, const QString& name) {
    const QDomElement element = entry.firstChildElement(name);
    if (element.isNull())
        return {};
    const QDomNodeList children = element.childNodes();
    if (children.count() == 0)
        return {};
    // <Ver>1.0<!--x--></Ver> has two children and throws, while <Ver><![CDATA[1.0]]></Ver> returns
    // 1.0.
    if (children.count() > 1 || !(children.at(0).isText() || children.at(0).isCDATASection()))
        throw VersionFileError("the field holds more than text");
    return children.at(0).nodeValue();
}
