/* Checks written in C (c_api.c), run by c_api_test.cpp. */
#ifndef KELVRA_PLATFORM_TESTS_C_API_H
#define KELVRA_PLATFORM_TESTS_C_API_H

#ifdef __cplusplus
extern "C" {
#endif

int c_api_bstr(void);
int c_api_device_context(void);
int c_api_messages(void);
/* Installs C hooks, then (after the engine-side calls) checks what they saw
 * and removes them. */
void c_api_install_hooks(void);
int c_api_check_hooks(void);

#ifdef __cplusplus
}
#endif

#endif
