#pragma once
// The maker's version file, read the way the check reads it: the entries are
// the child nodes of "VerCHK" by position, as many as there are "Item"
// elements in the whole document; an entry's fields are found by name.
#include <QByteArray>
#include <QDomDocument>
#include <QString>
#include <stdexcept>

class VersionFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class VersionFile {
public:
    // Parses the document; whitespace-only text is dropped and no external
    // entity is ever fetched. Throws VersionFileError when it is not
    // well-formed XML.
    explicit VersionFile(const QByteArray& xml);

    // The number of elements named "Item" anywhere in the document.
    int itemCount() const;

    // Entry i: the child node at position i of the first "VerCHK" under the
    // document element. Throws when there is no such node or it is not an
    // element (a comment or processing instruction in its place).
    QDomElement entry(int i) const;

    // The text of the entry's first child element of that name: empty when
    // the child is missing or empty. Throws when it holds anything but a
    // single text or CDATA section.
    static QString field(const QDomElement& entry, const QString& name);

private:
    QDomDocument doc_;
};
