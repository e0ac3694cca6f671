// The statistical language model: multinomial naive Bayes over the token
// features of Tokenizer.h, read from the blob the definitions package carries.
//
// Blob layout (little endian):
//   "QTXM" u16 version(1) u16 classCount u32 featureCount u16 temperature(x100) u16 0
//   per class: u8 nameLength, name bytes, i16 log prior (x100), u8 unseen cost
//   featureCount x u32 feature hashes, strictly ascending
//   featureCount x classCount x u8 costs (-log p x 10)
//   u32 CRC-32 of everything before it
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarvex::text {

struct ModelScore {
    std::string_view name;
    double probability;
};

class TokenModel {
public:
    // An empty model: scores nothing.
    TokenModel() = default;
    // Parses and checks the blob, which must outlive the model; an invalid
    // blob gives an empty model.
    explicit TokenModel(std::span<const unsigned char> blob);

    bool valid() const { return !classes_.empty(); }
    // Classes by falling probability; empty when the model is invalid or the
    // text holds too few known features.
    std::vector<ModelScore> score(std::string_view text) const;

private:
    struct Class {
        std::string_view name;
        double prior;
        std::uint8_t unseen;
    };
    std::vector<Class> classes_;
    std::vector<std::uint32_t> hashes_; // ascending
    std::span<const unsigned char> costs_;
    // start of each run of hashes sharing their top bits
    static constexpr int bucketBits = 12;
    std::vector<std::uint32_t> buckets_;
    double temperature_ = 1.0;
};

} // namespace quarvex::text
