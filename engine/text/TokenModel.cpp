/*
 * Turns the model blob into lookup tables and scores text against them. The constructor fills
 * members only after every check passes, so valid() is the one gate score() needs. score() hashes
 * the text's features, finds each in the sorted hash array through a bucket index on the top 12
 * bits, and adds that feature's row of per-class costs; features not in the table add nothing.
 */
#include "engine/text/TokenModel.h"

#include "engine/text/Tokenizer.h"

#include "engine/ByteReader.h"

#include <algorithm>
#include <cmath>
#include <zlib.h>

namespace quarvex::text {
namespace {

// Text beyond this many bytes adds little to the language decision.
constexpr std::size_t maxScoredBytes = 8 * 1024;

} // namespace

TokenModel::TokenModel(std::span<const unsigned char> b) {
    if (b.size() < 20)
        return;
    // r reads header and tables from all bytes but the last four, which hold the CRC-32 checked
    // below.
    ByteReader r(b.first(b.size() - 4));
    const std::string_view magic = r.text(4);
    const unsigned version = r.u16();
    const std::size_t classCount = r.u16();
    const std::size_t featureCount = r.u32();
    const std::size_t temperature = r.u16();
    r.skip(2);
    if (magic != "QTXM" || version != 1)
        return;
    // The CRC covers every byte before the stored value, so damage anywhere in header, classes or
    // tables rejects the blob.
    if (crc32_z(0, b.data(), b.size() - 4) != ByteReader(b, b.size() - 4).u32())
        return;
    if (classCount < 2 || classCount > 200 || featureCount == 0 || temperature == 0)
        return;
    std::vector<Class> classes;
    for (std::size_t c = 0; c < classCount; ++c) {
        const std::size_t len = r.u8();
        if (!r.ok() || len == 0)
            return;
        const std::string_view name = r.text(len);
        const auto prior = static_cast<std::int16_t>(r.u16());
        const std::uint8_t unseen = r.u8();
        if (!r.ok())
            return;
        // The prior is stored in hundredths: 150 gives 1.5.
        classes.push_back({name, prior / 100.0, unseen});
    }
    // Check the table sizes without overflowing on a hostile count.
    const std::size_t rest = r.left();
    // rest must be exactly featureCount*4 hash bytes plus featureCount*classCount cost bytes; 10
    // features and 3 classes need 70. The first test bounds featureCount so the products cannot
    // overflow.
    if (featureCount > rest / 4 || featureCount * classCount > rest - featureCount * 4 ||
        featureCount * 4 + featureCount * classCount != rest)
        return;
    std::vector<std::uint32_t> hashes(featureCount);
    for (std::size_t i = 0; i < featureCount; ++i) {
        hashes[i] = r.u32();
        // Strict ascent rejects duplicates and lets score() binary-search.
        if (i > 0 && hashes[i - 1] >= hashes[i])
            return;
    }
    // Each hash is counted at its top-bits index plus one; the prefix sums then make buckets_[t]
    // the first hash with top 12 bits t and buckets_[t+1] its end. Hash 0x00512345 falls in bucket
    // 0x005.
    buckets_.assign((1u << bucketBits) + 1, 0);
    for (std::uint32_t h : hashes)
        ++buckets_[(h >> (32 - bucketBits)) + 1];
    for (std::size_t i = 1; i < buckets_.size(); ++i)
        buckets_[i] += buckets_[i - 1];
    hashes_ = std::move(hashes);
    // One row of classCount costs per feature, in hash order, viewed in the blob.
    costs_ = r.take(featureCount * classCount);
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
            std::uint32_t v = hashes_[mid];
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
        // With prior 0.5, temperature 1.2 and 10 known features costing 400 in all, the mean cost
        // is 4.0 and the logit 0.5 − 4.8 = −4.3.
        logit[c] = classes_[c].prior - temperature_ * (sum[c] / 10.0) / static_cast<double>(known);
        best = std::max(best, logit[c]);
    }
    // Subtracting the best logit keeps exp from overflowing without changing the resulting
    // probabilities.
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
