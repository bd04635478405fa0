// vextor4-simsensors FOLDER: gives a run folder beside the simulated unit its sensor
// catalogue, once (scripts/run calls it before the program starts).
#include <cstdio>
#include <string>

#include "analyses/tools/SimSensors.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs(
            "usage: vextor4-simsensors FOLDER\n"
            "  writes FOLDER/Sensors.sns with the sensors of vextor4-unitsim's signal\n"
            "  kinds, unless the folder has a sensor catalogue already\n",
            stderr);
        return 2;
    }
    const std::string folder = argv[1];
    switch (vx::SeedSensorCatalogue(folder)) {
        case vx::TSeedResult::Written:
            std::printf("vextor4-simsensors: the simulator's sensors written to %s/Sensors.sns\n",
                        folder.c_str());
            return 0;
        case vx::TSeedResult::Kept:
            return 0;
        case vx::TSeedResult::Failed:
            break;
    }
    std::fprintf(stderr, "vextor4-simsensors: %s/Sensors.sns could not be written\n",
                 folder.c_str());
    return 1;
}
