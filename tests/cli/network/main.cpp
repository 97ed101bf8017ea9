// tarvik-decode forwarding and fetching as a user runs it: the program as a process, the servers
// it talks to in this test's Qt event loop on the loopback address.
#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
