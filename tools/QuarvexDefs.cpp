// quarvex-defs: builds the definitions package from its sources, proposes
// definitions from sample files, and publishes a package for the update.
#include "engine/FileSample.h"
#include "engine/Package.h"
#include "engine/SourceParser.h"
#include "tools/DefinitionLearner.h"
#include "tools/FileList.h"
#include "tools/ProgramFolder.h"
#include "tools/Publisher.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string_view>

namespace fs = std::filesystem;

namespace {

const char* kHelp = R"(Usage: quarvex-defs COMMAND [OPTIONS]

Commands:
  build [--src DIR] [--out FILE] [--model FILE]
      Compiles every *.qdef in DIR (default defs/src) into the package FILE
      (default defs.qpk). The text classifier's model is taken from FILE given
      with --model, else from text-model.bin in DIR's parent folder when it
      exists. Every fault is reported as FILE:LINE: message; nothing is
      written when there is one.
  learn SAMPLE...
      Proposes a definition from what all SAMPLEs (files, or folders of them)
      share, printed in the source format for a person to name and review.
  publish OUTDIR [--package FILE]
      Writes OUTDIR/soft-trid-e.html with the definition count between its
      markers and OUTDIR/download/triddefs.zip holding the package (default:
      defs.qpk beside this program), ready for a static web server.

Exit status: 0 success, 1 the command failed, 2 usage error.
Run 'quarvex-defs COMMAND --help' for one command's help.
)";

int usage(const std::string& message) {
    std::cerr << "quarvex-defs: " << message << "\nTry 'quarvex-defs --help'.\n";
    return 2;
}

bool wantsHelp(int argc, char** argv) {
    for (int i = 2; i < argc; ++i)
        if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h")
            return true;
    return false;
}

int build(int argc, char** argv) {
    fs::path src = "defs/src", out = "defs.qpk", model;
    for (int i = 2; i < argc; ++i) {
        std::string_view a = argv[i];
        if ((a == "--src" || a == "--out" || a == "--model") && i + 1 < argc) {
            (a == "--src" ? src : a == "--out" ? out : model) = argv[++i];
        } else {
            return usage("build: unexpected argument '" + std::string(a) + "'");
        }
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
    if (model.empty() && fs::exists(src.parent_path() / "text-model.bin"))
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
    std::cout << package.definitions.size() << " definitions -> " << out.string() << "\n";
    return 0;
}

int learn(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 2; i < argc; ++i)
        args.emplace_back(argv[i]);
    if (args.empty())
        return usage("learn: give sample files or folders");
    std::vector<quarvex::FileSample> samples;
    for (const auto& p : quarvex::tools::expandPaths(args, true)) {
        quarvex::FileSample s;
        std::string err;
        if (!quarvex::FileSample::read(p, s, err)) {
            std::cerr << "quarvex-defs: " << p << ": " << err << "\n";
            return 1;
        }
        if (s.kind == quarvex::FileSample::Kind::Regular && !s.head.empty())
            samples.push_back(std::move(s));
    }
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
    std::cout << proposal;
    return 0;
}

int publish(int argc, char** argv) {
    fs::path outDir, package = quarvex::tools::defsPackagePath();
    for (int i = 2; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--package" && i + 1 < argc)
            package = argv[++i];
        else if (outDir.empty() && !a.starts_with("-"))
            outDir = std::string(a);
        else
            return usage("publish: unexpected argument '" + std::string(a) + "'");
    }
    if (outDir.empty())
        return usage("publish: give the output folder");
    std::string error;
    if (!quarvex::tools::publishPackage(package, outDir, error)) {
        std::cerr << "quarvex-defs: " << error << "\n";
        return 1;
    }
    std::cout << "published " << package.string() << " to " << outDir.string() << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return usage("no command given");
    std::string_view cmd = argv[1];
    if (cmd == "--help" || cmd == "-h" || wantsHelp(argc, argv)) {
        std::cout << kHelp;
        return 0;
    }
    if (cmd == "build")
        return build(argc, argv);
    if (cmd == "learn")
        return learn(argc, argv);
    if (cmd == "publish")
        return publish(argc, argv);
    return usage("unknown command '" + std::string(cmd) + "'");
}
