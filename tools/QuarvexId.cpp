// quarvex-id: identifies files from the command line with the engine that
// libtridlib.so wraps.
#include "tools/BatchIdentifier.h"
#include "tools/FileList.h"
#include "tools/IdOutput.h"
#include "tools/Md5Mode.h"
#include "tools/ProgramFolder.h"

#include <charconv>
#include <cstdio>
#include <iostream>
#include <string_view>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kExitOk = 0;
constexpr int kExitUnreadable = 1;
constexpr int kExitUsage = 2;

const char* kHelp = R"(Usage: quarvex-id [OPTIONS] [FILE...]
Identifies the type of each FILE from its content and prints the ranked
candidates: share of the shown points, extension, type and points.

  -n N         show at most N candidates per file (default 5)
  --json       one JSON object per file and line:
               {"path": ..., "candidates": [{"share", "ext", "type", "points"}]}
  -r           walk into folders and identify the files below them
  -j N         identify on N threads (default: all cores); output keeps input order
  --defs PATH  definitions package to use (default: defs.qpk beside this program)
  -            read the list of files from standard input, one path per line;
               also done when no FILE is given and standard input is no terminal
  --md5        print the MD5 of each file instead, in md5sum's format
               (md5sum -c checks the output); needs no definitions package
  --version    print the version and the number of definitions
  --help       print this help

Exit status: 0 every file was identified (also with no matching type),
1 some file could not be read (named on standard error; the others are still
answered), 2 usage error or no usable definitions package.
)";

struct Options {
    unsigned maxCandidates = 5;
    bool json = false;
    bool recurse = false;
    bool version = false;
    bool readStdin = false;
    bool md5 = false;
    unsigned threads = 0;
    std::string defs;
    std::vector<std::string> files;
};

bool parseUnsigned(std::string_view s, unsigned& out)
{
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

int usage(const std::string& message)
{
    std::cerr << "quarvex-id: " << message << "\nTry 'quarvex-id --help'.\n";
    return kExitUsage;
}

// Returns -1 when the options are sound, else the exit code to end with.
int parseOptions(int argc, char** argv, Options& o)
{
    bool filesOnly = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // -n N and -nN alike
        auto value = [&](unsigned& out) {
            if (a.size() > 2)
                return parseUnsigned(a.substr(2), out);
            return i + 1 < argc && parseUnsigned(argv[++i], out);
        };
        if (filesOnly || a.empty() || a[0] != '-') {
            o.files.emplace_back(a);
        } else if (a == "--") {
            filesOnly = true;
        } else if (a == "-") {
            o.readStdin = true;
        } else if (a == "--help" || a == "-h") {
            std::cout << kHelp;
            return kExitOk;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--md5") {
            o.md5 = true;
        } else if (a == "--json") {
            o.json = true;
        } else if (a == "-r") {
            o.recurse = true;
        } else if (a.starts_with("-n")) {
            if (!value(o.maxCandidates))
                return usage("-n needs a number");
        } else if (a.starts_with("-j")) {
            if (!value(o.threads) || o.threads == 0)
                return usage("-j needs a number of threads (1 or more)");
        } else if (a == "--defs") {
            if (i + 1 >= argc)
                return usage("--defs needs a path");
            o.defs = argv[++i];
        } else {
            return usage("unknown option '" + std::string(a) + "'");
        }
    }
    if (o.files.empty() && !o.version && !isatty(STDIN_FILENO))
        o.readStdin = true;
    if (o.files.empty() && !o.readStdin && !o.version)
        return usage("no file given");
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    if (int rc = parseOptions(argc, argv, o); rc >= 0)
        return rc;
    if (o.md5) {
        if (o.readStdin) {
            auto listed = quarvex::tools::readPathList(std::cin);
            o.files.insert(o.files.end(), listed.begin(), listed.end());
        }
        return quarvex::tools::runMd5Mode(quarvex::tools::expandPaths(o.files, o.recurse), stdout, stderr);
    }
    if (o.defs.empty())
        o.defs = quarvex::tools::defsPackagePath();
    std::string loadError;
    auto engine = quarvex::Engine::fromFile(o.defs, &loadError);
    if (o.version) {
        std::cout << "quarvex-id " << QUARVEX_VERSION << "\ndefinitions: " << engine->definitionCount() << "\n";
        return kExitOk;
    }
    if (engine->definitionCount() == 0) {
        std::cerr << "quarvex-id: " << o.defs << ": " << loadError << "\n";
        return kExitUsage;
    }
    if (o.readStdin) {
        auto listed = quarvex::tools::readPathList(std::cin);
        o.files.insert(o.files.end(), listed.begin(), listed.end());
    }
    auto paths = quarvex::tools::expandPaths(o.files, o.recurse);
    unsigned threads = o.threads ? o.threads : std::max(1u, std::thread::hardware_concurrency());

    int rc = kExitOk;
    quarvex::tools::identifyInOrder(*engine, paths, threads, [&](std::size_t i, const quarvex::Identification& r) {
        if (!r.ok) {
            std::cerr << "quarvex-id: " << paths[i] << ": " << r.error << "\n";
            rc = kExitUnreadable;
            return;
        }
        std::vector<quarvex::Candidate> shown(r.candidates.begin(),
                                              r.candidates.begin() + std::min<std::size_t>(r.candidates.size(), o.maxCandidates));
        std::string out = o.json ? quarvex::tools::formatJson(paths[i], shown)
                                 : quarvex::tools::formatText(paths[i], shown);
        std::fwrite(out.data(), 1, out.size(), stdout);
    });
    std::fflush(stdout);
    return rc;
}
