#include "support/board_test.h"

namespace vantor::test {

void BoardTest::SetUp()
{
    ASSERT_FALSE(board.Path().empty()) << board.server.ErrorText();
    port.RegisterWindow(&window.window, 1124, -1);
    ASSERT_EQ(port.Open(board.Path(), 9600), 1) << port.ErrorText();
    Clear();
}

}  // namespace vantor::test
