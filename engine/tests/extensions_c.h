/* Checks of the kelvra_* extensions written in C (extensions_c.c), run by
 * extensions_test.cpp. Each returns 0 when it passes or the line of the first
 * failed condition. */
#ifndef KELVRA_ENGINE_TESTS_EXTENSIONS_C_H
#define KELVRA_ENGINE_TESTS_EXTENSIONS_C_H

#ifdef __cplusplus
extern "C" {
#endif

int c_shading_modes(void);
int c_move(void);

#ifdef __cplusplus
}
#endif

#endif
