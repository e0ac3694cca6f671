/*
 * Publishes a package for download. publishPackage reads the package, validates it with
 * Package::load, puts it into a ZIP archive as defs.qpk, then writes the HTML page carrying the
 * definition count. Both writers build a .tmp file beside the target and rename it over the
 * target. Anyone reading the target therefore sees either the old file or the complete new one.
 */
#include "tools/Publisher.h"

#include "engine/Package.h"

#include <fstream>
#include <iterator>
#include <vector>
#include <zip.h>

namespace quarvex::tools {
namespace fs = std::filesystem;

namespace {

bool writeZip(const fs::path& target, const std::vector<std::uint8_t>& content,
              std::string& error) {
    fs::path tmp = target;
    tmp += ".tmp";
    std::error_code ec;
    // Any existing .tmp is removed first, errors ignored.
    fs::remove(tmp, ec);
    int zerr = 0;
    zip_t* z = zip_open(tmp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &zerr);
    if (!z) {
        error = "cannot create " + tmp.string();
        return false;
    }
    // With freep 0 libzip does not take the buffer and reads it at zip_close, so content must stay
    // alive until then.
    zip_source_t* src = zip_source_buffer(z, content.data(), content.size(), 0);
    if (!src || zip_file_add(z, "defs.qpk", src, ZIP_FL_OVERWRITE) < 0) {
        // Once zip_file_add succeeds the archive owns the source, so the source is freed here only
        // when adding failed.
        if (src)
            zip_source_free(src);
        error = std::string("cannot add defs.qpk: ") + zip_strerror(z);
        zip_discard(z);
        return false;
    }
    if (zip_close(z) != 0) {
        error = std::string("cannot write ") + tmp.string() + ": " + zip_strerror(z);
        zip_discard(z);
        return false;
    }
    fs::rename(tmp, target, ec);
    if (ec) {
        error = "cannot rename " + tmp.string() + ": " + ec.message();
        return false;
    }
    return true;
}

bool writeText(const fs::path& target, const std::string& text, std::string& error) {
    fs::path tmp = target;
    tmp += ".tmp";
    {
        // The inner scope closes the stream before the rename.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) {
            error = "cannot write " + tmp.string();
            return false;
        }
    }
    std::error_code ec;
    fs::rename(tmp, target, ec);
    if (ec) {
        error = "cannot rename " + tmp.string() + ": " + ec.message();
        return false;
    }
    return true;
}

} // namespace

bool publishPackage(const fs::path& package, const fs::path& outDir, std::string& error) {
    std::ifstream in(package, std::ios::binary);
    if (!in) {
        error = "cannot read " + package.string();
        return false;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    // A package in which load finds no definitions is refused and never published.
    std::size_t count = Package::load(bytes).definitions.size();
    if (count == 0) {
        error = package.string() + " holds no valid definitions";
        return false;
    }
    std::error_code ec;
    fs::create_directories(outDir / "download", ec);
    if (ec) {
        error = "cannot create " + (outDir / "download").string() + ": " + ec.message();
        return false;
    }
    // The archive is written before the page, so the page never announces a count before its
    // archive is in place.
    if (!writeZip(outDir / "download" / "triddefs.zip", bytes, error))
        return false;
    std::string page =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Quarvex "
        "definitions</title></head>\n"
        "<body>\n<h1>Quarvex definitions</h1>\n<p>Definitions in the current package: "
        "<!-- MKHP TRIDDEFSNUM-->" +
        std::to_string(count) +
        "<!-- MKHP --></p>\n<p><a href=\"download/triddefs.zip\">download/triddefs.zip</a></p>\n"
        "</body></html>\n";
    return writeText(outDir / "soft-trid-e.html", page, error);
}

} // namespace quarvex::tools
