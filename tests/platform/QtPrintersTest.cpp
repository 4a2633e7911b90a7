// The printers every test program gets without including them: failures show Qt's strings as text.
#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

namespace sablewick {
namespace {

TEST(QtPrintersTest, StringsPrintAsText)
{
    EXPECT_EQ(::testing::PrintToString(QStringLiteral("Could not open “movie.mp4”")), "\"Could not open “movie.mp4”\"");
    EXPECT_EQ(::testing::PrintToString(QString()), "\"\"");
    EXPECT_EQ(::testing::PrintToString(QByteArray("RIFF\x01\"\\", 7)), "\"RIFF\\x01\\x22\\x5C\"");
}

}  // namespace
}  // namespace sablewick
