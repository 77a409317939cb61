// corvane-demodata: creates the suite's database with its tables and demo data.
#include "DemoDataCommandLine.h"

int main(int argc, char **argv)
{
    return DemoData::runCommandLine(argc, argv);
}
