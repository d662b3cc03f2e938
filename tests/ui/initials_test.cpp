/*
 * Checks the initials rule on a table of names, then InitialsQml on one name to show that it
 * follows the same rule.
 */
#include "ui/initials.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
    // Becomes part of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* tag;
    QString name;
    // Compared by content, so a null and an empty string count as equal.
    QString initials;
};

class InitialsOf : public testing::TestWithParam<NameCase> {};

TEST_P(InitialsOf, FirstAndLastWord) { EXPECT_EQ(dx::ui::initialsOf(GetParam().name), GetParam().initials); }

// Middle words drop out and a single word gives one letter: Nguyễn Văn An gives NA, Hùng gives H.
// Case is raised with the accent kept, so ê đức gives ÊĐ.
INSTANTIATE_TEST_SUITE_P(
    Names, InitialsOf,
    testing::Values(NameCase{"oneWord", QStringLiteral("Hùng"), QStringLiteral("H")},
                    NameCase{"twoWords", QStringLiteral("trần bình"), QStringLiteral("TB")},
                    NameCase{"threeWords", QStringLiteral("Nguyễn Văn An"), QStringLiteral("NA")},
                    NameCase{"surroundingSpaces", QStringLiteral("   Nguyễn Văn An \t "), QStringLiteral("NA")},
                    NameCase{"innerRuns", QStringLiteral("Lê \u00A0  \t Minh"), QStringLiteral("LM")},
                    NameCase{"accentedPrecomposed", QStringLiteral("ê đức"), QStringLiteral("ÊĐ")},
                    // "Ê" written as E + combining circumflex stays one character.
                    NameCase{"accentedDecomposed", QStringLiteral("E\u0302m Đinh"), QStringLiteral("E\u0302Đ")},
                    NameCase{"decomposedLowercase", QStringLiteral("e\u0302m"), QStringLiteral("E\u0302")},
                    NameCase{"blank", QStringLiteral("   "), QString()}, NameCase{"empty", QString(), QString()}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.tag); });

TEST(InitialsQml, AnswersAsTheFunction) {
    dx::ui::InitialsQml qml;
    EXPECT_EQ(qml.of(QStringLiteral("phạm thị lan")), QStringLiteral("PL"));
}

} // namespace
