/*
 * Runs the earlier build: process setup first, then the command line, and the Qt platform and the
 * program only when that gave no exit status.
 */
#include <iostream>

#include "app/command_line.h"
#include "mainwindow/program.h"
#include "platform/process_start.h"
#include "platform/qt/qt_platform.h"

int main(int argc, char** argv)
{
    orvane::startDesktopProcess();
    if (const auto status = orvane::readDesktopCommandLine(orvane::Build::Earlier7p, argc, argv,
                                                           std::cout, std::cerr))
        return *status;
    orvane::QtPlatform platform(argc, argv);
    return orvane::runProgram(platform, orvane::Build::Earlier7p);
}
