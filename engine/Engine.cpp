/*
 * Turns a path or a sample into ranked candidates: identifyFile reads a FileSample, and identify
 * either reports a special file by its kind alone or maps each Match from the Matcher back to its
 * Definition's type, extension and MIME type.
 */
#include "engine/Engine.h"

namespace quarvex {
namespace {

// What a file that is not a regular file is reported as; never read.
Candidate specialCandidate(FileSample::Kind kind) {
    // Every special kind gets the same fixed score, since its single candidate is never ranked
    // against another.
    constexpr std::uint64_t kPoints = 100;
    switch (kind) {
    case FileSample::Kind::Directory:
        return {"Directory", "", "inode/directory", kPoints};
    case FileSample::Kind::Fifo:
        return {"Named pipe (FIFO)", "", "inode/fifo", kPoints};
    case FileSample::Kind::CharDevice:
        return {"Character device", "", "inode/chardevice", kPoints};
    case FileSample::Kind::BlockDevice:
        return {"Block device", "", "inode/blockdevice", kPoints};
    case FileSample::Kind::Socket:
        return {"Socket", "", "inode/socket", kPoints};
    default:
        return {"Special file", "", "inode/x-special", kPoints};
    }
}

} // namespace

// matcher_ is built after package_ (declaration order) from the member, not the parameter, because
// the Matcher keeps a reference to the package it ranks.
Engine::Engine(Package package) : package_(std::move(package)), matcher_(package_) {}

std::shared_ptr<const Engine> Engine::fromFile(const std::filesystem::path& packagePath,
                                               std::string* error) {
    // A failed load still yields an Engine, holding whatever definitions did load (possibly none);
    // the reason, if any, is left in *error.
    return std::make_shared<const Engine>(Package::loadFile(packagePath, error));
}

std::vector<Candidate> Engine::identify(const FileSample& sample) const {
    std::vector<Candidate> out;
    // Special files stop here, before the matcher; read() leaves their head empty.
    if (sample.kind != FileSample::Kind::Regular) {
        out.push_back(specialCandidate(sample.kind));
        return out;
    }
    for (const Match& m : matcher_.match(sample)) {
        // m.definition indexes the same vector the Matcher was built over, so out keeps the
        // Matcher's ranking.
        const Definition& d = package_.definitions[m.definition];
        out.push_back({d.type, d.ext, d.mime, m.points});
    }
    return out;
}

Identification Engine::identifyFile(const std::string& path) const {
    Identification r;
    FileSample sample;
    // On failure r.ok stays false and r.error holds the strerror text; an empty regular file still
    // gives ok with no candidates.
    if (!FileSample::read(path, sample, r.error))
        return r;
    r.ok = true;
    r.candidates = identify(sample);
    return r;
}

} // namespace quarvex
