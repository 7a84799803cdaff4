#ifndef FILTER_TRIGGER_H
#define FILTER_TRIGGER_H

#include <stdint.h>
#include <xcb/xcb.h>

/*
 * The trigger the filter sends to its target window: a 32-bit client message of type
 * FILTER_TRIGGER_ATOM whose data carries the timer message it stands for (0x113), the timer id (2) and 0.
 * The window's native event filter hands it on as that timer.
 */
#define FILTER_TRIGGER_ATOM "_FILTER_TRIGGER"
#define FILTER_TRIGGER_MESSAGE 0x113u
#define FILTER_TRIGGER_TIMER_ID 2u

/* The timer id a received event stands for, or 0 when it is not a trigger. `triggerAtom` is the atom
   FILTER_TRIGGER_ATOM interned on the receiving connection. */
static inline uint32_t FilterTriggerTimerId(const xcb_generic_event_t* event, xcb_atom_t triggerAtom) {
    if (!event || (event->response_type & 0x7F) != XCB_CLIENT_MESSAGE)
        return 0;
    const xcb_client_message_event_t* message = (const xcb_client_message_event_t*)event;
    if (message->type != triggerAtom || message->format != 32 ||
        message->data.data32[0] != FILTER_TRIGGER_MESSAGE)
        return 0;
    return message->data.data32[1];
}

#endif
