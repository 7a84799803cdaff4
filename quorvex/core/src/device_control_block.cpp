/*
 * Maps parity letters N, O, E, M and S, in either case, to codes 0 to 4 and back; an unknown
 * letter gives -1 and an out-of-range code gives N.
 */
#include "quorvex/device_control_block.h"

int ParityCodeForLetter(char letter) {
    switch (letter) {
    case 'N':
    case 'n':
        return 0;
    case 'O':
    case 'o':
        return 1;
    case 'E':
    case 'e':
        return 2;
    case 'M':
    case 'm':
        return 3;
    case 'S':
    case 's':
        return 4;
    default:
        return -1;
    }
}

char ParityLetterForCode(int code) {
    static constexpr char letters[] = {'N', 'O', 'E', 'M', 'S'};
    return code >= 0 && code <= 4 ? letters[code] : 'N';
}
