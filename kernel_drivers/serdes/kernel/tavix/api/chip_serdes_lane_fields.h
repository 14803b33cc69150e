/* Readers of the labelled fields of a lane list row (chip_serdes_lane_ops.h) that every includer
 * of the list may need. A field is read by pasting its label onto the reader's name,
 * CHIP_SERDES_<what>_##field: a field that carries another label names no macro and fails to
 * compile. The labels themselves are never macros, so a field passes unchanged through the
 * includers' own macros. */
#ifndef CHIP_SERDES_LANE_FIELDS_H
#define CHIP_SERDES_LANE_FIELDS_H

/* PROTO(params...): chip_<op>'s and chip0_<op>'s parameter list. */
#define CHIP_SERDES_PARAMS_PROTO(...) (__VA_ARGS__)
/* ARGS(args...): the same names, as the arguments chip_<op> hands its slot. */
#define CHIP_SERDES_ARGS_ARGS(...) (__VA_ARGS__)

#endif
