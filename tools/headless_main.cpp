// zofnel-headless: runs a ROM with no display, no sound device and no frame pacing.
#include "tools/headless.h"

int main(int argc, char** argv) { return headless_main(argc, argv); }
