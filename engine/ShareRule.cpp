/*
 * Computes a candidate's percentage share and formats it with one decimal. The rounding is done on
 * the decimal digits that snprintf prints, not on the binary value.
 */
#include "engine/ShareRule.h"

#include <cstdio>
#include <cstdlib>

namespace quarvex {

long double candidateShare(std::int64_t points, std::int64_t sum, int count) {
    if (sum > 0)
        return static_cast<long double>(points) * 100.0L / static_cast<long double>(sum);
    // A zero or negative sum with no candidates gives 0.
    return count > 0 ? 100.0L / count : 0.0L;
}

std::string shareOneDecimal(long double value) {
    char buf[64];
    // %.17Le gives 18 significant digits. For example, 6.25 becomes 6.25000000000000000e+00, and
    // the digits become 625000000000000000.
    std::snprintf(buf, sizeof buf, "%.17Le", value);
    std::string text(buf);
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        text.erase(0, 1);
    const auto e = text.find('e');
    if (e == std::string::npos) // inf or nan; a computed share is neither
        return buf;
    const int exponent = std::atoi(text.c_str() + e + 1);
    std::string digits = text.substr(0, e);
    digits.erase(1, 1); // the point after the first digit
    // digits holds d0 d1 ... d17 meaning d0.d1d2... x 10^exponent.
    std::string intPart, fracPart;
    if (exponent >= 0) {
        // The padding ensures intPart has exponent+1 digits and at least one fraction digit
        // exists.
        while (digits.size() < static_cast<std::size_t>(exponent) + 2)
            digits += '0';
        intPart = digits.substr(0, exponent + 1);
        fracPart = digits.substr(exponent + 1);
    } else {
        intPart = "0";
        fracPart = std::string(-exponent - 1, '0') + digits;
    }
    fracPart += "00";
    std::string kept = intPart + fracPart.substr(0, 1);
    // A half rounds up on the second fraction digit, and the carry ripples left. For example, 9.96
    // gives kept "99", which becomes "00" and then "100", so the output is "10.0".
    if (fracPart[1] >= '5') {
        int i = static_cast<int>(kept.size()) - 1;
        for (; i >= 0; --i) {
            if (kept[i] == '9') {
                kept[i] = '0';
            } else {
                ++kept[i];
                break;
            }
        }
        if (i < 0)
            kept.insert(kept.begin(), '1');
    }
    // Leading zeros are stripped, but two digits are kept, so "0.x" survives.
    while (kept.size() > 2 && kept[0] == '0')
        kept.erase(0, 1);
    bool allZero = true;
    for (char c : kept)
        allZero = allZero && c == '0';
    std::string out = kept.substr(0, kept.size() - 1) + '.' + kept.back();
    // A value that rounds to zero never gets a minus sign.
    if (negative && !allZero)
        out.insert(out.begin(), '-');
    return out;
}

} // namespace quarvex
