#ifndef FILTER_H
#define FILTER_H

/*
 * libfilter.so: the global trigger key of Pondra.
 *
 * While installed, the trigger key is grabbed on the X root window (with every combination of Caps Lock,
 * Num Lock and Scroll Lock), so no application sees it, and every press of it (auto-repeat presses
 * included, releases not) is sent to the target window as a trigger: an X client message described in
 * filter_trigger.h that the window handles as its timer 2. F1 is never a trigger.
 *
 * Entry points and their numbers. ELF has no ordinals, so the numbers are kept here for reference;
 * Pondra uses 1, 2 and 4.
 *
 *   1  InstallFilter    target window            1 installed, 0 not (the key is held by another client,
 *                                                 or no display)
 *   2  UninstallFilter  -                        1 removed, 0 when nothing was installed
 *   3  KeyboardFunc     hook code, virtual key,  1 the key is swallowed, 0 it passes
 *                       keystroke flags
 *   4  SetHotkey        virtual-key code          - (only the low 16 bits are kept; the grab moves at once)
 */

#ifdef __cplusplus
extern "C" {
#endif

int InstallFilter(unsigned long targetWindow);
int UninstallFilter(void);
long KeyboardFunc(int code, unsigned long virtualKey, unsigned long flags);
void SetHotkey(unsigned long virtualKey);

#ifdef __cplusplus
}
#endif

#endif
