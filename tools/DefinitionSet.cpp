/*
 * Gathers the definitions to match against. Packages are loaded in the given order and their
 * definitions appended, with only the first non-empty text model kept. Then the user's folder is
 * added. Its compiled package is used while its write time is at least that of the folder and of
 * every .qdef source in it; otherwise each source is parsed on its own. A failing package stops
 * loading with an error, while user-folder problems only add warnings.
 */
#include "tools/DefinitionSet.h"

#include "engine/SourceParser.h"

#include <algorithm>
#include <cstdlib>

namespace quarvex::tools {
namespace fs = std::filesystem;

namespace {

// Definitions are moved over; a later package's text model is taken only if none is set yet.
void append(Package& to, Package&& from) {
    to.definitions.insert(to.definitions.end(), std::make_move_iterator(from.definitions.begin()),
                          std::make_move_iterator(from.definitions.end()));
    if (to.textModel.empty())
        to.textModel = std::move(from.textModel);
}

// The user's definitions: the compiled package while it is up to date, else
// the sources, each file on its own so that one faulty file costs only its
// own definitions.
std::vector<Definition> userDefinitions(const fs::path& folder,
                                        std::vector<std::string>& warnings) {
    // The error_code overloads keep filesystem errors from throwing; they surface through ec
    // instead.
    std::error_code ec;
    // A missing user folder simply means there are no user definitions and no warning.
    if (!fs::is_directory(folder, ec))
        return {};
    std::vector<fs::path> sources;
    // The folder's own time counts too, since adding, removing or renaming an entry changes it. A
    // deleted source therefore makes the compiled package stale.
    auto newest = fs::last_write_time(folder, ec);
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        if (e.path().extension() != ".qdef" || !e.is_regular_file(ec))
            continue;
        sources.push_back(e.path());
        newest = std::max(newest, e.last_write_time(ec));
    }
    // An error while listing drops all user definitions and produces a single warning.
    if (ec) {
        warnings.push_back(folder.string() + ": " + ec.message());
        return {};
    }
    // Sorting fixes the parse order, and with it the order of the user's definitions.
    std::sort(sources.begin(), sources.end());

    fs::path compiled = folder / kUserPackageName;
    // Equal times count as current, so a package built right after its sources is used.
    if (fs::is_regular_file(compiled, ec) && fs::last_write_time(compiled, ec) >= newest && !ec) {
        std::string error;
        Package p = Package::loadFile(compiled, &error);
        // A package that fails to load or holds no definitions falls back to the sources, with a
        // warning.
        if (!p.definitions.empty())
            return std::move(p.definitions);
        warnings.push_back(compiled.string() + ": " +
                           (error.empty() ? "no valid definitions" : error) +
                           (sources.empty() ? "" : "; using the sources"));
    }
    std::vector<Definition> out;
    for (const auto& src : sources) {
        // A fresh parser per file keeps one file's errors from touching the others.
        SourceParser parser;
        parser.parseFile(src);
        parser.finish();
        // A file with any error contributes none of its definitions.
        if (!parser.errors().empty()) {
            for (const auto& e : parser.errors())
                warnings.push_back(e.toString());
            warnings.push_back(src.string() + ": not used until corrected");
            continue;
        }
        for (const auto& sd : parser.definitions())
            out.push_back(sd.def);
    }
    return out;
}

} // namespace

// Empty when neither variable helps; loadDefinitions then skips the user folder.
fs::path userDefinitionsFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // As the XDG base directories have it, a relative path is ignored.
    if (data && *data == '/')
        return fs::path(data) / "quarvex" / "defs";
    const char* home = std::getenv("HOME");
    if (home && *home)
        return fs::path(home) / ".local" / "share" / "quarvex" / "defs";
    return {};
}

DefinitionSet loadDefinitions(const std::vector<std::string>& packages,
                              const fs::path& userFolder) {
    DefinitionSet set;
    for (const auto& path : packages) {
        std::string error;
        Package p = Package::loadFile(path, &error);
        // A package without definitions counts as a failure. The set is returned with what loaded
        // so far, and user definitions are not read.
        if (p.definitions.empty()) {
            set.error = path + ": " + (error.empty() ? "no valid definitions" : error);
            return set;
        }
        append(set.package, std::move(p));
    }
    if (!userFolder.empty()) {
        auto user = userDefinitions(userFolder, set.warnings);
        // Counted before the move; these are the last entries of package.definitions.
        set.userDefinitions = user.size();
        set.package.definitions.insert(set.package.definitions.end(),
                                       std::make_move_iterator(user.begin()),
                                       std::make_move_iterator(user.end()));
    }
    return set;
}

} // namespace quarvex::tools
