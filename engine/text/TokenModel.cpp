#include "engine/text/TokenModel.h"

#include "engine/text/Tokenizer.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quarvex::text {
namespace {

std::uint32_t rd32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t rd16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// Text beyond this many bytes adds little to the language decision.
constexpr std::size_t maxScoredBytes = 8 * 1024;

} // namespace

std::uint32_t crc32(std::span<const unsigned char> data) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : data)
        c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

const TokenModel& TokenModel::of(std::span<const unsigned char> blob) {
    // The checksum covers the whole blob, which costs more than classifying
    // a file, and the engine hands the same loaded blob over for every file.
    struct Cached {
        const unsigned char* data = nullptr;
        std::size_t size = 0;
        std::uint32_t stored = 0;
        TokenModel model{{}};
    };
    thread_local Cached last;
    std::uint32_t stored = blob.size() >= 4 ? rd32(&blob[blob.size() - 4]) : 0;
    if (last.data != blob.data() || last.size != blob.size() || last.stored != stored) {
        last.model = TokenModel(blob);
        last.data = blob.data();
        last.size = blob.size();
        last.stored = stored;
    }
    return last.model;
}

TokenModel::TokenModel(std::span<const unsigned char> b) {
    if (b.size() < 20 || b[0] != 'Q' || b[1] != 'T' || b[2] != 'X' || b[3] != 'M' ||
        rd16(&b[4]) != 1)
        return;
    if (crc32(b.first(b.size() - 4)) != rd32(&b[b.size() - 4]))
        return;
    std::size_t classCount = rd16(&b[6]);
    std::size_t featureCount = rd32(&b[8]);
    std::size_t temperature = rd16(&b[12]);
    if (classCount < 2 || classCount > 200 || featureCount == 0 || temperature == 0)
        return;
    std::size_t pos = 16, end = b.size() - 4;
    std::vector<Class> classes;
    for (std::size_t c = 0; c < classCount; ++c) {
        if (pos >= end)
            return;
        std::size_t len = b[pos++];
        if (len == 0 || end - pos < len + 3)
            return;
        std::string_view name(reinterpret_cast<const char*>(&b[pos]), len);
        pos += len;
        auto prior = static_cast<std::int16_t>(rd16(&b[pos]));
        classes.push_back({name, prior / 100.0, b[pos + 2]});
        pos += 3;
    }
    // Check the table sizes without overflowing on a hostile count.
    if (featureCount > (end - pos) / 4 ||
        featureCount * classCount > end - pos - featureCount * 4 ||
        featureCount * 4 + featureCount * classCount != end - pos)
        return;
    auto hashes = b.subspan(pos, featureCount * 4);
    for (std::size_t i = 1; i < featureCount; ++i)
        if (rd32(&hashes[(i - 1) * 4]) >= rd32(&hashes[i * 4]))
            return;
    buckets_.assign((1u << bucketBits) + 1, 0);
    for (std::size_t i = 0; i < featureCount; ++i)
        ++buckets_[(rd32(&hashes[i * 4]) >> (32 - bucketBits)) + 1];
    for (std::size_t i = 1; i < buckets_.size(); ++i)
        buckets_[i] += buckets_[i - 1];
    hashes_ = hashes;
    costs_ = b.subspan(pos + featureCount * 4, featureCount * classCount);
    featureCount_ = featureCount;
    temperature_ = temperature / 100.0;
    classes_ = std::move(classes);
}

std::vector<ModelScore> TokenModel::score(std::string_view text) const {
    if (!valid())
        return {};
    std::size_t k = classes_.size();
    std::vector<std::uint32_t> sum(k, 0);
    std::size_t known = 0;
    forEachFeature(text.substr(0, maxScoredBytes), [&](std::uint32_t h) {
        // binary search within the hash's bucket of the sorted array
        std::size_t lo = buckets_[h >> (32 - bucketBits)];
        std::size_t hi = buckets_[(h >> (32 - bucketBits)) + 1];
        while (lo < hi) {
            std::size_t mid = (lo + hi) / 2;
            std::uint32_t v = rd32(&hashes_[mid * 4]);
            if (v < h)
                lo = mid + 1;
            else if (v > h)
                hi = mid;
            else {
                const unsigned char* row = &costs_[mid * k];
                for (std::size_t c = 0; c < k; ++c)
                    sum[c] += row[c];
                ++known;
                return;
            }
        }
    });
    if (known < 8)
        return {};
    // Naive Bayes is far too sure of itself on long inputs: score on the mean
    // cost per feature, scaled by a temperature fitted at training time.
    std::vector<double> logit(k);
    double best = -1e300;
    for (std::size_t c = 0; c < k; ++c) {
        logit[c] = classes_[c].prior - temperature_ * (sum[c] / 10.0) / static_cast<double>(known);
        best = std::max(best, logit[c]);
    }
    double z = 0;
    for (std::size_t c = 0; c < k; ++c)
        z += std::exp(logit[c] - best);
    std::vector<ModelScore> out;
    out.reserve(k);
    for (std::size_t c = 0; c < k; ++c)
        out.push_back({classes_[c].name, std::exp(logit[c] - best) / z});
    std::sort(out.begin(), out.end(), [](const ModelScore& a, const ModelScore& b) {
        return a.probability > b.probability;
    });
    return out;
}

} // namespace quarvex::text
