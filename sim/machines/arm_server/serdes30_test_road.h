#ifndef ARM_SERVER_SERDES30_TEST_ROAD_H
#define ARM_SERVER_SERDES30_TEST_ROAD_H

#include "runner/status.h"

// The 30G test features on one lane after its bring-up: parallel TX-to-RX loopback, PRBS31 from
// the generator to the checker, and the checker's status. A failure names the failed step, after
// its line.
runner::Status run_serdes30_test_road(unsigned chip, unsigned lane);

#endif
