// Writes the empty test library that the program carries as its resource: both tables, no rows.
#include "jet/fenmark_template.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: fenmark_make_template FILE\n";
        return 2;
    }
    try {
        jet::createFenmarkTemplate(argv[1]);
    } catch (const std::exception& e) {
        std::cerr << "fenmark_make_template: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
