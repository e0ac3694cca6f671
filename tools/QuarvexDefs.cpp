// quarvex-defs: builds the definitions package from its sources, proposes
// definitions from sample files, and publishes a package for the update.
#include "engine/FileSample.h"
#include "engine/Package.h"
#include "engine/SourceParser.h"
#include "tools/DefinitionLearner.h"
#include "tools/DefinitionSet.h"
#include "tools/FolderWalk.h"
#include "tools/HelpText.h"
#include "tools/ProgramFolder.h"
#include "tools/ProposalCheck.h"
#include "tools/Publisher.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Width of the option column on every help screen; descriptions wrap to the rest of a 79-column
// line, 79 - 24 = 55 characters.
constexpr std::size_t kOptionColumn = 24;

std::string wrapped(const char* text) {
    return quarvex::tools::wrapHelp(text, 79 - kOptionColumn);
}

// Appended to the main help and, through the loop in main, to each command's help; the help-all
// output drops these lines again from the command sections.
const char* kFooter = "Exit status: 0 success, 1 the command failed, 2 usage error.\n"
                      "Run 'quarvex-defs COMMAND --help' for one command's help.\n";

struct BuildOptions {
    // Defaults used when --src and --out are not given; an empty model means text-model.bin beside
    // the sources' folder is looked for.
    std::string src = "defs/src", out = "defs.qpk", model;
    bool user = false;
};

struct LearnOptions {
    std::vector<std::string> samples;
};

struct PublishOptions {
    std::string outDir, package;
};

// Parses every source and stops with status 1 on any error. Otherwise it serializes the package to
// a .tmp file and renames it over the target, so an incomplete package never replaces a good one.
int build(BuildOptions o) {
    fs::path src = o.src, out = o.out, model = o.model;
    if (o.user) {
        // With --user both the sources and the output move to the user's definitions folder; an
        // empty path means neither environment variable could supply one.
        src = quarvex::tools::userDefinitionsFolder();
        if (src.empty()) {
            std::cerr << "quarvex-defs: neither XDG_DATA_HOME nor HOME is set\n";
            return 1;
        }
        out = src / quarvex::tools::kUserPackageName;
    }
    quarvex::SourceParser parser;
    parser.parseFolder(src);
    for (const auto& e : parser.errors())
        std::cerr << e.toString() << "\n";
    if (!parser.errors().empty()) {
        std::cerr << "quarvex-defs: " << parser.errors().size()
                  << " error(s); no package written\n";
        return 1;
    }
    quarvex::Package package;
    for (const auto& sd : parser.definitions())
        package.definitions.push_back(sd.def);
    // The model beside the source folder is picked up only for non-user builds and only when
    // --model is absent; for defs/src that is defs/text-model.bin.
    if (!o.user && model.empty() && fs::exists(src.parent_path() / "text-model.bin"))
        model = src.parent_path() / "text-model.bin";
    if (!model.empty()) {
        std::ifstream in(model, std::ios::binary);
        if (!in) {
            std::cerr << "quarvex-defs: cannot read model " << model << "\n";
            return 1;
        }
        package.textModel.assign(std::istreambuf_iterator<char>(in),
                                 std::istreambuf_iterator<char>());
    }
    auto bytes = package.serialize();
    fs::path tmp = out;
    tmp += ".tmp";
    {
        std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
        o.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
        // The result of flush catches failed writes of the buffered data before the rename.
        if (!o.flush()) {
            std::cerr << "quarvex-defs: cannot write " << tmp << "\n";
            return 1;
        }
    }
    std::error_code ec;
    fs::rename(tmp, out, ec);
    if (ec) {
        std::cerr << "quarvex-defs: cannot write " << out << ": " << ec.message() << "\n";
        return 1;
    }
    // The rename changed the folder's time after the package was written; the
    // package must not look older than its folder, or it would count as stale.
    if (o.user)
        fs::last_write_time(out, fs::file_time_type::clock::now(), ec);
    // Reports the number of definitions written and the package's path.
    std::cout << package.definitions.size() << " definitions -> " << out.string() << "\n";
    return 0;
}

// Collects sample files from the arguments, walking folders, and stops with 1 at the first
// unreadable file or folder. The proposal goes to standard output and the review to standard
// error.
int learn(const LearnOptions& o) {
    std::vector<quarvex::FileSample> samples;
    std::vector<std::string> names;
    // Returns false only when the file cannot be read. Non-regular or empty files are skipped
    // silently, so they neither fail the run nor count as samples. names stays parallel to
    // samples.
    auto add = [&](const std::string& p) {
        quarvex::FileSample s;
        std::string err;
        if (!quarvex::FileSample::read(p, s, err)) {
            std::cerr << "quarvex-defs: " << p << ": " << err << "\n";
            return false;
        }
        if (s.kind == quarvex::FileSample::Kind::Regular && !s.head.empty()) {
            samples.push_back(std::move(s));
            names.push_back(p);
        }
        return true;
    };
    for (const auto& arg : o.samples) {
        std::error_code ec;
        // An error while checking counts as not a folder, so add then reads the path and reports
        // the failure itself.
        if (!fs::is_directory(arg, ec)) {
            if (!add(arg))
                return 1;
            continue;
        }
        quarvex::tools::FolderWalk walk(arg);
        while (auto e = walk.next()) {
            if (!e->error.empty()) {
                std::cerr << "quarvex-defs: " << e->path << ": cannot read the folder: " << e->error
                          << "\n";
                return 1;
            }
            if (!add(e->path))
                return 1;
        }
    }
    // Also reached when every argument was skipped as empty or not a regular file.
    if (samples.empty()) {
        std::cerr << "quarvex-defs: no non-empty sample files\n";
        return 1;
    }
    std::string proposal = quarvex::tools::learnDefinition(samples);
    if (proposal.empty()) {
        std::cerr
            << "quarvex-defs: the samples share no bytes or strings to build a definition on\n";
        return 1;
    }
    // Flushed before the review so the proposal appears ahead of the warnings when both streams go
    // to one terminal.
    std::cout << proposal << std::flush;
    auto review = quarvex::tools::reviewProposal(proposal, samples, names);
    for (const auto& w : review.warnings)
        std::cerr << "quarvex-defs: warning: " << w << "\n";
    // checked is zero when the review stopped at the single-sample warning, so no leave-one-out
    // line is printed then.
    if (review.checked)
        std::cerr << "quarvex-defs: leave-one-out: " << review.recognised << " of "
                  << review.checked << " samples recognised by the proposal learned without them\n";
    return 0;
}

int publish(const PublishOptions& o) {
    // Without --package, the package quarvex-id would load is published.
    fs::path package =
        o.package.empty() ? fs::path(quarvex::tools::defsPackagePath()) : fs::path(o.package);
    std::string error;
    if (!quarvex::tools::publishPackage(package, o.outDir, error)) {
        std::cerr << "quarvex-defs: " << error << "\n";
        return 1;
    }
    std::cout << "published " << package.string() << " to " << o.outDir << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Builds, learns and publishes the definitions of quarvex-id and Quarvex.",
                 "quarvex-defs"};
    app.footer(kFooter);
    app.get_formatter()->column_width(kOptionColumn);
    // Exactly one command must be given; CLI11 reports anything else as a parse error, which ends
    // in status 2.
    app.require_subcommand(1);
    app.set_help_all_flag("--help-all", "print the help of every command");
    bool version = false;
    // Listed in the help; a lone --version is answered further down, before parsing.
    app.add_flag("--version", version, wrapped("print the version"));

    BuildOptions b;
    auto* build_ = app.add_subcommand(
        "build", quarvex::tools::wrapHelp(
                     "Compiles every *.qdef of a folder into a package. Every fault is reported "
                     "as FILE:LINE: message; nothing is written when there is one.",
                     79 - kOptionColumn));

    build_->add_option("--src", b.src, wrapped("the sources' folder (default defs/src)"))
        ->type_name("DIR");

    build_->add_option("--out", b.out, wrapped("the package to write (default defs.qpk)"))
        ->type_name("FILE");
    build_
        ->add_option("--model", b.model,
                     wrapped("the text classifier's model (default: text-model.bin in DIR's parent "
                             "folder when it exists)"))
        ->type_name("FILE");
    build_->add_flag(
        "--user", b.user,
        wrapped("compile the user's own definitions ($XDG_DATA_HOME/quarvex/defs, default "
                "~/.local/share/quarvex/defs) into user.qpk there, which quarvex-id then "
                "uses instead of compiling them on each start"));

    LearnOptions l;
    auto* learn_ = app.add_subcommand(
        "learn", quarvex::tools::wrapHelp(
                     "Proposes a definition from what all SAMPLEs share, printed in the source "
                     "format for a person to name and review. Warns on standard error when the "
                     "evidence is weak: only runs of zero bytes, or a sample that the proposal "
                     "learned from the others does not meet (each sample is left out in turn, up "
                     "to 32).",
                     79 - kOptionColumn));
    learn_->add_option("SAMPLE", l.samples, wrapped("sample files, or folders of them"))
        ->required()
        ->type_name("");

    PublishOptions p;
    auto* publish_ = app.add_subcommand(
        "publish", quarvex::tools::wrapHelp(
                       "Writes OUTDIR/soft-trid-e.html with the definition count between its "
                       "markers and OUTDIR/download/triddefs.zip holding the package, ready for "
                       "a static web server.",
                       79 - kOptionColumn));
    publish_->add_option("OUTDIR", p.outDir, wrapped("the folder to write"))
        ->required()
        ->type_name("");
    publish_
        ->add_option("--package", p.package,
                     wrapped("the package to publish (default: the one quarvex-id loads)"))
        ->type_name("FILE");
    // Each command's help carries the same footer as the main help.
    for (auto* sub : {build_, learn_, publish_})
        sub->footer(kFooter);

    // --version stands alone, without a command.
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        // The exit status tells whether standard output could be written.
        std::cout << "quarvex-defs " << QUARVEX_VERSION << "\n" << std::flush;
        return std::cout ? 0 : 1;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForAllHelp&) {
        // One section per command, as help2man lays out a manual page.
        std::cout << app.help();
        // An empty filter returns every command.
        for (const auto* sub : app.get_subcommands({})) {
            std::cout << "\n" << sub->get_name() << " command:\n";
            std::istringstream lines(sub->help("quarvex-defs"));
            for (std::string line; std::getline(lines, line);) {
                // Lines already shown in the main help are dropped from each section: the footer's
                // two lines and the help and help-all options.
                bool repeated = line.rfind("Exit status", 0) == 0 || line.rfind("Run '", 0) == 0 ||
                                line.find("-h,--help ") != std::string::npos ||
                                line.find("  --help-all ") != std::string::npos;
                if (!repeated)
                    std::cout << "  " << line << "\n";
            }
        }
        std::cout << std::flush;
        return std::cout ? 0 : 1;
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help() << std::flush; // the chosen command's help, if any
        return std::cout ? 0 : 1;
    } catch (const CLI::ParseError& e) {
        // Usage errors get status 2, as the footer states.
        std::cerr << "quarvex-defs: " << e.what() << "\nTry 'quarvex-defs --help'.\n";
        return 2;
    }
    // count() tells whether the option was given rather than only its value. --user replaces both
    // paths, so giving either one is a usage error.
    if (build_->parsed() && b.user && (build_->count("--src") || build_->count("--out"))) {
        std::cerr << "quarvex-defs: build --user takes neither --src nor --out\n";
        return 2;
    }
    if (build_->parsed())
        return build(b);
    if (learn_->parsed())
        return learn(l);
    // The single required command is neither build nor learn here, so it is publish.
    return publish(p);
}
