#include "invoice/model/Validation.h"

#include "invoice/model/DateEntry.h"

#include <array>

bool IsValidDate(const QString &text)
{
    // The entry's parser also reads blank-padded and unpadded parts; only the text that is
    // already in stored form passes here.
    const std::optional<QDate> date = DateEntry::parseEntryDate(text);
    return date && DateEntry::formatDate(*date) == text;
}

namespace {

constexpr std::array<int, 8> businessNumWeights{1, 2, 1, 2, 1, 2, 4, 1};

} // namespace

int BusinessNumSum(QStringView digits)
{
    int sum = 0;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        const int product = (digits.at(i).unicode() - '0') * businessNumWeights[std::size_t(i)];
        sum += product / 10 + product % 10;
    }
    return sum;
}

bool IsValidBusinessNum(const QString &text)
{
    if (text.size() != qsizetype(businessNumWeights.size()))
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;

    const int sum = BusinessNumSum(text);
    if (sum % 5 == 0)
        return true;
    // A seventh digit 7 gives 28, which may count 1 instead of 2 + 8: Z - 9, i.e. Z + 1.
    return text.at(6) == QLatin1Char('7') && (sum + 1) % 5 == 0;
}
