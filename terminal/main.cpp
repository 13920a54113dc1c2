// Entry point of the trading terminal.
#include <cstdio>

int main(int argc, char** argv)
{
    std::printf("Ruzore %s\n", KESTRA_VERSION_TEXT);
    return 0;
}
