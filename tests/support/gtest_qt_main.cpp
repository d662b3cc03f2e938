// GoogleTest's main with a Qt application object, so tests can run the event loop.
#include "platform/process_setup.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    dx::platform::prepareProcess();
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
