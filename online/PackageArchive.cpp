/*
 * Opens the archive read-only and copies each entry that may be written into a hidden temporary
 * folder inside the target folder. Only after every entry is staged, and the definitions package
 * (if present) has loaded from there, are the staged files renamed over their targets. Staging
 * inside the target folder keeps each rename on one file system. The temporary folder is removed
 * when the function returns or throws, so anything not renamed is deleted with it. Entries that
 * share a plain name overwrite each other in staging, so the last one in the archive wins.
 */
#include "online/PackageArchive.h"

#include "online/EntryNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <zip.h>

namespace {

// Applied to each staged file: owner read and write, group and others read only (0644), with no
// execute bit.
constexpr QFileDevice::Permissions kWrittenPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
    QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;

// Any one of these bits on an existing target makes mayReplace refuse it.
constexpr QFileDevice::Permissions kExecutable =
    QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup | QFileDevice::ExeOther;

// zip_discard closes the archive without writing anything back, which fits an archive opened
// read-only.
struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// A file that is there and may not be replaced: a folder, a read-only file
// (by its mode, whoever runs the program), or program code already installed.
bool mayReplace(const QString& target) {
    const QFileInfo info(target);
    // QFileInfo follows links, so a link is judged by what it points to. A dangling link is
    // neither existing nor a folder, so it falls through to true, and the rename replaces the link
    // itself.
    if (!info.exists() && !info.isSymLink())
        return true;
    if (info.isDir())
        return false;
    if (info.exists()) {
        const QFileDevice::Permissions mode = info.permissions();
        // Both the owner write bit and the current user's real access must allow writing. For
        // example, mode 0444 fails the first test, and a 0644 file owned by another user fails the
        // second.
        if (!(mode & QFileDevice::WriteOwner) || !info.isWritable())
            return false;
        if (mode & kExecutable)
            return false;
    }
    return true;
}

// Copies entry index of the archive into path; throws when it cannot be read
// or written whole.
void stageEntry(zip_t* archive, zip_uint64_t index, const QString& path) {
    std::unique_ptr<zip_file_t, ZipFileCloser> entry(zip_fopen_index(archive, index, 0));
    if (!entry)
        throw ExtractError("cannot open an entry");
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ExtractError("cannot stage an entry");
    out.setPermissions(kWrittenPermissions);
    char buffer[65536];
    for (;;) {
        const zip_int64_t n = zip_fread(entry.get(), buffer, sizeof buffer);
        if (n < 0)
            throw ExtractError("cannot read an entry");
        if (n == 0)
            break;
        if (out.write(buffer, n) != n)
            throw ExtractError("cannot stage an entry");
    }
    // flush and fsync put the bytes on disk before the later rename makes the file visible under
    // its target name.
    if (!out.flush() || ::fsync(out.handle()) != 0)
        throw ExtractError("cannot stage an entry");
    out.close();
    // close() can still fail while writing out buffered data, and error() reports that.
    if (out.error() != QFileDevice::NoError)
        throw ExtractError("cannot stage an entry");
}

} // namespace

ExtractOutcome extractPackageArchive(const QString& archivePath, const QString& folder,
                                     const std::function<bool(const QString&)>& packageLoads) {
    int openError = 0;
    std::unique_ptr<zip_t, ZipCloser> archive(zip_open(QFile::encodeName(archivePath).constData(),
                                                       ZIP_RDONLY | ZIP_CHECKCONS, &openError));
    if (!archive)
        throw ExtractError("cannot open the archive");

    // folder ends with a separator, so this gives a hidden folder such as folder/.db_update-a1B2c3
    // inside the target folder, with the X's replaced by QTemporaryDir.
    QTemporaryDir staging(folder + QStringLiteral(".db_update-XXXXXX"));
    if (!staging.isValid())
        throw ExtractError("cannot create the staging folder");
    const QString stagingFolder = staging.path() + QLatin1Char('/');

    ExtractOutcome outcome;
    QStringList staged;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(archive.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!raw)
            throw ExtractError("cannot read an entry's name");
        const QString entryName = QString::fromUtf8(raw);
        const QString name = extractedFileName(entryName);
        // An empty plain name, or a target that may not be replaced, puts the entry on the skipped
        // list under its name in the archive, and the other entries go on.
        if (name.isEmpty() || !mayReplace(folder + name)) {
            outcome.skipped << entryName;
            continue;
        }
        // A throw here leaves every file in folder untouched, because nothing is renamed until
        // this loop is done.
        stageEntry(archive.get(), zip_uint64_t(i), stagingFolder + name);
        // A later entry with the same plain name has overwritten the staged file, so the name is
        // listed only once.
        if (!staged.contains(name))
            staged << name;
    }

    // The package is loaded from the staging folder, so one that fails to load never reaches the
    // target. The early return lets the staging folder and every staged file be deleted.
    if (staged.contains(QLatin1String(kPackageFileName)) && !packageLoads(stagingFolder)) {
        outcome.packageRejected = true;
        return outcome;
    }
    for (const QString& name : staged) {
        const QByteArray from = QFile::encodeName(stagingFolder + name);
        const QByteArray to = QFile::encodeName(folder + name);
        // mayReplace is asked again because the target may have changed since staging. A failed
        // rename leaves the staged copy, which is removed with the staging folder.
        if (mayReplace(folder + name) && std::rename(from.constData(), to.constData()) == 0)
            outcome.installed << name;
        else
            outcome.skipped << name;
    }
    return outcome;
}
