#pragma once

namespace kwhash {

// The whole program: options, input, search, output. Returns the exit status.
int kwhash_main(int argc, char** argv);

}  // namespace kwhash
