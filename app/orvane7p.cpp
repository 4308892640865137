#include "mainwindow/program.h"
#include "platform/process_start.h"
#include "platform/qt/qt_platform.h"

int main(int argc, char** argv)
{
    orvane::startDesktopProcess();
    orvane::QtPlatform platform(argc, argv);
    return orvane::runProgram(platform, orvane::Build::Earlier7p);
}
