#pragma once
// Installs the files of a downloaded package archive into the program's data
// folder. Each file is first written whole into a staging folder beside its
// target and then renamed over it, so a failure never leaves a half-written
// file; the definitions package must load before anything is installed.
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

class ExtractError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ExtractOutcome {
    QStringList installed; // file names now in the folder
    QStringList skipped;   // entries left out, by their names in the archive
    bool packageRejected = false;
};

// Extracts archivePath into folder (with its trailing separator). Entries are
// written under their plain file names (see EntryNames.h), with read and
// write permission only; an entry whose target is read-only, a folder, or an
// executable file is skipped and the rest go on. When the archive holds the
// definitions package, packageLoads gets the staging folder holding it; if it
// answers false, nothing at all is installed. Throws ExtractError when the
// archive or one of its entries cannot be read, or nothing can be staged; then
// too nothing is installed.
ExtractOutcome extractPackageArchive(const QString& archivePath, const QString& folder,
                                     const std::function<bool(const QString&)>& packageLoads);

inline constexpr char kPackageFileName[] = "defs.qpk";
