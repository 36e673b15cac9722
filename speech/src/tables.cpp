#include "speech/tables.h"

namespace vok::speech {

using namespace phoneme;

const std::array<CodeRun, 45> kCharacterSounds = {{
    {kAE},                          // A
    {kB},                           // B
    {kLetterC},                     // C
    {kD},                           // D
    {kEH},                          // E
    {kF},                           // F
    {kG},                           // G
    {kH},                           // H
    {kIH},                          // I
    {kJ},                           // J
    {kK},                           // K
    {kL},                           // L
    {kM},                           // M
    {kN},                           // N
    {kAH},                          // O
    {kP},                           // P
    {kK, kW},                       // Q
    {kR},                           // R
    {kS},                           // S
    {kT},                           // T
    {kUH},                          // U
    {kV},                           // V
    {kW},                           // W
    {kLetterX},                     // X
    {kY},                           // Y
    {kZ},                           // Z
    {kPause},                       // blank
    {kS, kL, kAE, kSH},             // /  slash
    {kA, kN, kD},                   // &  and
    {kD, kAH, kL, kU, kR},          // $  dollar
    {kP, kU, kR, kS, kEH, kN, kT},  // %  percent
    {kP, kL, kUH, kS},              // +  plus
    {kEE, kK, kW, kU, kL, kZ},      // =  equals
    {kAE, kT},                      // @  at
    {kN, kUH, kM, kB, kU, kR},      // #  number
    {kZ, kEE, kR, kOH},             // 0
    {kW, kUH, kN},                  // 1
    {kT, kOO},                      // 2
    {kTH, kR, kEE},                 // 3
    {kF, kAW, kR},                  // 4
    {kF, kAH, kEE, kV},             // 5
    {kS, kIH, kK, kS},              // 6
    {kS, kEH, kV, kEH, kN},         // 7
    {kA, kY, kT},                   // 8
    {kN, kAH, kEE, kN},             // 9
}};

const std::array<CodeRun, 26> kLetterNames = {{
    {kA, kEE},                       // A
    {kB, kEE},                       // B
    {kS, kEE},                       // C
    {kD, kEE},                       // D
    {kEE},                           // E
    {kEH, kF},                       // F
    {kJ, kEE},                       // G
    {kA, kEE, kCH},                  // H
    {kI, kEE},                       // I
    {kJ, kA, kEE},                   // J
    {kK, kA, kEE},                   // K
    {kEH, kL},                       // L
    {kEH, kM},                       // M
    {kEH, kN},                       // N
    {kOH},                           // O
    {kP, kEE},                       // P
    {kK, kY, kOO},                   // Q
    {kAH, kR},                       // R
    {kEH, kS},                       // S
    {kT, kEE},                       // T
    {kY, kOO},                       // U
    {kV, kEE},                       // V
    {kD, kUH, kB, kU, kL, kY, kOO},  // W
    {kEH, kK, kS},                   // X
    {kW, kI, kEE},                   // Y
    {kZ, kEE},                       // Z
}};

const CodeRun kPointCodes = {kP, kAW, kEE, kN, kT, kPause};

}  // namespace vok::speech
