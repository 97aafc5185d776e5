// The main of a window test: the test library's own, with the windows prepared as the
// program's start-up prepares them.
#pragma once

#include "Program.h"

#include <QApplication>
#include <QTest>

#define WINDOW_TEST_MAIN(TestObject)                                                               \
    int main(int argc, char** argv) {                                                              \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        prepareWindows();                                                                          \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
