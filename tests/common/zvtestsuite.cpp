// The main() of a program that links the test classes of one part of the tree (ZV_TEST_SUITE).
#include "zvtest.h"

int main(int argc, char** argv)
{
    return ZVTest::runSuite(argc, argv);
}
