// Runs each line of standard input through a command runner, echo requests going out through
// the system's ping program, and writes "<error code> <exit status>" per line to standard
// error; standard output stays the commands' own. Ends at the end of its input.
#include "platform/shell_command_runner.h"
#include "platform/stand_in_system.h"

#include <iostream>
#include <string>

int main()
{
    platform::standin::setEchoMethod(platform::standin::EchoMethod::SystemProgram);
    platform::ShellCommandRunner runner;
    std::string line;
    while (std::getline(std::cin, line)) {
        runner.execute(QString::fromStdString(line));
        std::cerr << runner.errorCode() << ' ' << runner.exitStatus() << std::endl;
    }
    return 0;
}
