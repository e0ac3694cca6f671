// quarvex-id: identifies files from the command line with the engine that
// libtridlib.so wraps.
#include "engine/Engine.h"
#include "tools/DefinitionSet.h"
#include "tools/HelpText.h"
#include "tools/IdOutput.h"
#include "tools/InputSource.h"
#include "tools/Md5Mode.h"
#include "tools/OrderedBatch.h"
#include "tools/ProgramFolder.h"
#include "tools/StreamSample.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

const char* kDescription =
    "Identifies the type of each FILE from its content, never its name, and prints\n"
    "the ranked candidates: share, extension, type and points. Each candidate's\n"
    "share is of the points of all the file's candidates, so it stays the same\n"
    "whatever -n shows. FILE '-' is the data on standard input.\n";

const char* kFooter =
    "Names can also come from lists (-f, several allowed, after the FILEs), as\n"
    "find prints them: 'find . -type f | quarvex-id -f -', or with -print0 and -0.\n"
    "With no FILE and no list, quarvex-id only prints its usage.\n"
    "\n"
    "Definitions: the shipped defs.qpk beside the program (or, when the program's\n"
    "folder cannot be written, an updated one in $XDG_DATA_HOME/quarvex if there\n"
    "is one; or the --defs packages), and beside them those kept in\n"
    "$XDG_DATA_HOME/quarvex/defs (default ~/.local/share/quarvex/defs): *.qdef\n"
    "sources, compiled on each start, or their package made by\n"
    "'quarvex-defs build --user'.\n"
    "\n"
    "Exit status: 0 every file was identified (also with no matching type),\n"
    "1 some file, folder or list could not be read (named on standard error;\n"
    "the others are still answered) or the output could not be written,\n"
    "2 usage error or no usable definitions package.\n";

// Parsed command line. threads stays 0 unless -j is given, and 0 then means one thread per core.
// main rejects an explicit -j 0.
struct Options {
    unsigned maxCandidates = 5;
    bool json = false;
    bool mimeType = false;
    bool brief = false;
    bool extCheck = false;
    bool recurse = false;
    bool nul = false;
    bool md5 = false;
    bool version = false;
    bool noUserDefs = false;
    unsigned threads = 0;
    std::vector<std::string> defs;
    std::vector<std::string> lists;
    std::vector<std::string> files;
};

// Prints the message and a pointer to --help on standard error, then gives exit status 2 so
// callers can return it directly.
int usageError(const std::string& message) {
    std::cerr << "quarvex-id: " << message << "\nTry 'quarvex-id --help'.\n";
    return kExitUsage;
}

// Width of the option column in --help. wrapped() passes 79 - 26 = 53 to wrapHelp as the width of
// each option's description.
constexpr std::size_t kOptionColumn = 26;

std::string wrapped(const char* text) {
    return quarvex::tools::wrapHelp(text, 79 - kOptionColumn);
}

void buildCli(CLI::App& app, Options& o) {
    app.description(kDescription);
    app.footer(kFooter);
    app.get_formatter()->column_width(kOptionColumn);
    app.add_option("-n,--candidates", o.maxCandidates,
                   wrapped("show at most N candidates per file (default 5)"))
        ->type_name("N");
    app.add_flag("--json", o.json,
                 wrapped("one JSON object per file and line: {\"path\", \"candidates\": "
                         "[{\"share\", \"ext\", \"type\", \"mime\", \"points\"}]}"));
    app.add_flag("--mime-type", o.mimeType,
                 wrapped("print 'FILE: TYPE/SUBTYPE' of the best candidate, as file "
                         "--mime-type does"));
    app.add_flag("-b,--brief", o.brief, wrapped("leave the file name out of text output"));
    app.add_flag("--ext-check", o.extCheck,
                 wrapped("name only the files whose extension is not among the usual "
                         "extensions of their best candidate, with the extension found and "
                         "those expected (with --json: an \"ext_check\" member)"));
    app.add_flag("-r,--recursive", o.recurse,
                 wrapped("walk into folders and identify the files below them"));
    // allow_extra_args(false) makes each -f take exactly one LIST. Names that follow it go to
    // FILE, and several lists need several -f.
    app.add_option("-f,--files-from", o.lists,
                   wrapped("identify the files named in LIST, one per line ('-': standard input)"))
        ->type_name("LIST")
        ->allow_extra_args(false);
    app.add_flag("-0,--null", o.nul, wrapped("names in lists end with NUL, not a new line"));
    app.add_option("-j,--jobs", o.threads,
                   wrapped("identify on N threads (default: all cores); output keeps input order"))
        ->type_name("N");
    // Taking one PATH per occurrence keeps --defs from swallowing the FILE arguments after it.
    app.add_option("--defs", o.defs,
                   wrapped("definitions package to use, may be given several times (default: "
                           "defs.qpk beside this program, see below)"))
        ->type_name("PATH")
        ->allow_extra_args(false);
    app.add_flag("--no-user-defs", o.noUserDefs,
                 wrapped("leave out the definitions of the user's folder"));
    app.add_flag("--md5", o.md5,
                 wrapped("print the MD5 of each file instead, in md5sum's format (md5sum -c "
                         "checks the output); needs no definitions package"));
    app.add_flag("--version", o.version,
                 wrapped("print the version and the number of definitions"));
    app.add_option("FILE", o.files, wrapped("files to identify; '-' is standard input"))
        ->type_name("");
}

// Writes to standard output, remembering the first failure.
struct Output {
    // Only the first failure is kept: once failed is set, write() skips fwrite, so a later call
    // cannot overwrite error.
    bool failed = false;
    int error = 0;
    bool write(const std::string& s) {
        if (!failed && std::fwrite(s.data(), 1, s.size(), stdout) != s.size()) {
            failed = true;
            error = errno;
        }
        return !failed;
    }
    // Flushes; false (with the message written) when anything was lost.
    bool finish() {
        // fflush also catches buffered bytes that fwrite accepted but could not deliver. ferror
        // covers an error recorded by an earlier fwrite.
        if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && !failed) {
            failed = true;
            error = errno;
        }
        // std::cout carries the --help text in main, so it is flushed and checked too. It has no
        // errno of its own, so EIO is recorded.
        if (!std::cout.flush() && !failed) {
            failed = true;
            error = EIO;
        }
        if (failed)
            std::fprintf(stderr, "quarvex-id: write error: %s\n",
                         std::strerror(error ? error : EIO));
        return !failed;
    }
};

// Result of identifying one input, filled on a worker thread and rendered later by the report
// callback. When ok is false, only error is meaningful.
struct Answer {
    bool ok = false;
    std::string error;
    std::vector<quarvex::Candidate> candidates;
    bool empty = false; // a regular file without bytes
};

// An input that already failed to list or open keeps its own message. Otherwise '-' is sampled
// from the descriptor, since it may be a pipe, and named files through FileSample::read.
Answer identify(const quarvex::Engine& engine, const quarvex::tools::InputItem& item) {
    Answer a;
    if (!item.error.empty()) {
        a.error = item.error;
        return a;
    }
    quarvex::FileSample sample;
    std::string error;
    bool read = item.standardInput ? quarvex::tools::readStreamSample(STDIN_FILENO, sample, error)
                                   : quarvex::FileSample::read(item.path, sample, error);
    if (!read) {
        a.error = quarvex::tools::escapeName(item.path) + ": " + error;
        return a;
    }
    a.ok = true;
    a.candidates = engine.identify(sample);
    // Only an empty regular file sets this flag; a zero-byte pipe does not. render passes it on to
    // formatMimeType.
    a.empty = sample.kind == quarvex::FileSample::Kind::Regular && sample.size == 0;
    return a;
}

// Modes are checked in order: --ext-check, then --mime-type, then --json, then text. main lets at
// most one of the first two through and forbids --json with --mime-type.
std::string render(const Options& o, const std::string& path, const Answer& a) {
    using namespace quarvex::tools;
    if (o.extCheck) {
        auto m = checkExtension(path, a.candidates);
        // No mismatch yields an empty string, so the file prints nothing at all in --ext-check
        // mode.
        if (!m)
            return {};
        return o.json ? formatJson(path, a.candidates, {o.maxCandidates, true})
                      : formatExtMismatch(path, *m, a.candidates.front(), o.brief);
    }
    if (o.mimeType)
        return formatMimeType(path, a.candidates, a.empty, o.brief);
    if (o.json)
        return formatJson(path, a.candidates, {o.maxCandidates, false});
    return formatText(path, a.candidates, o.maxCandidates, o.brief);
}

// Returns the process exit status. The input source is built before the mode is chosen, so --md5
// reads the same FILEs, lists and folders without loading any definitions.
int run(Options& o) {
    namespace qt = quarvex::tools;
    qt::InputSource source({o.files, o.lists, o.recurse, o.nul});
    auto next = [&] { return source.next(); };
    // With --version as well, --md5 is ignored and the version is printed instead.
    if (o.md5 && !o.version)
        return qt::runMd5Mode(next, stdout, stderr);

    if (o.defs.empty())
        o.defs.push_back(qt::defsPackagePath());
    // An empty path stands for "no user folder" when --no-user-defs is given.
    auto set = qt::loadDefinitions(o.defs, o.noUserDefs ? std::filesystem::path()
                                                        : qt::userDefinitionsFolder());
    for (const auto& w : set.warnings)
        std::cerr << "quarvex-id: warning: " << w << "\n";
    // A definitions error is fatal (status 2) unless only the version is wanted. --version still
    // builds the engine and reports its count.
    if (!set.error.empty() && !o.version) {
        std::cerr << "quarvex-id: " << set.error << "\n";
        return kExitUsage;
    }
    const std::size_t userCount = set.userDefinitions;
    const quarvex::Engine engine(std::move(set.package));
    Output out;
    if (o.version) {
        out.write(std::string("quarvex-id ") + QUARVEX_VERSION +
                  "\ndefinitions: " + std::to_string(engine.definitionCount()) + "\n");
        if (userCount)
            out.write("of them from the user's folder: " + std::to_string(userCount) + "\n");
        return out.finish() ? kExitOk : kExitFailed;
    }

    int rc = kExitOk;
    qt::BatchJob<Answer> job;
    job.next = next;
    job.work = [&](const qt::InputItem& item) { return identify(engine, item); };
    // Runs once per input with that input's Answer. A failed input is named on standard error,
    // sets status 1 and returns true. A good one returns false once standard output can no longer
    // be written.
    job.report = [&](const qt::InputItem& item, Answer& a) {
        if (!a.ok) {
            // Flushing first makes the results already buffered for earlier inputs appear before
            // this error when both streams share a terminal.
            std::fflush(stdout);
            std::fprintf(stderr, "quarvex-id: %s\n", a.error.c_str());
            rc = kExitFailed;
            return true;
        }
        return out.write(render(o, item.path, a));
    };
    // hardware_concurrency may return 0. max() then gives 1 thread, so at least one worker always
    // runs.
    unsigned threads = o.threads ? o.threads : std::max(1u, std::thread::hardware_concurrency());
    qt::runInOrder(job, threads);
    // A write failure turns even an all-identified run into status 1.
    if (!out.finish())
        rc = kExitFailed;
    return rc;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"", "quarvex-id"};
    Options o;
    buildCli(app, o);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        Output out;
        return out.finish() ? kExitOk : kExitFailed;
    } catch (const CLI::ParseError& e) {
        return usageError(e.what());
    }
    // o.threads is 0 both when -j is absent and for -j 0. count() tells them apart, so only an
    // explicit 0 is refused.
    if (o.threads == 0 && app.count("--jobs"))
        return usageError("--jobs needs a number of threads (1 or more)");
    if (o.brief && o.json)
        return usageError("--brief applies to text output, not to --json");
    if ((o.json || o.brief) && o.md5)
        return usageError("--md5 prints md5sum's lines; --json and --brief do not apply");
    if (o.json && o.mimeType)
        return usageError("--mime-type prints text; --json does not apply");
    // Each bool counts as 0 or 1, so any two of these modes together sum above 1.
    if (int(o.md5) + int(o.mimeType) + int(o.extCheck) > 1)
        return usageError("--md5, --mime-type and --ext-check exclude each other");
    // A '-' FILE is sampled from standard input, and a '-f -' list reads names from it. Both would
    // consume the same stream.
    const bool stdinData = std::find(o.files.begin(), o.files.end(), "-") != o.files.end();
    const bool stdinList = std::find(o.lists.begin(), o.lists.end(), "-") != o.lists.end();
    if (stdinData && stdinList)
        return usageError("standard input cannot be both a FILE ('-') and a list ('-f -')");
    // --version alone needs no input. Otherwise the short usage goes to standard error with status
    // 2, not the full --help.
    if (o.files.empty() && o.lists.empty() && !o.version) {
        std::cerr << "Usage: quarvex-id [OPTIONS] FILE...\n"
                     "       quarvex-id [OPTIONS] -f LIST\n"
                     "Try 'quarvex-id --help' for more information.\n";
        return kExitUsage;
    }
    return run(o);
}
