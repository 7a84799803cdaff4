/*
 * Tests the message box service. showMessage sends each request to the service installed by
 * ScopedMessageBoxService, and RecordingMessageBox records requests and answers from a script
 * queued with answerNext, then with the default button once the script is used up. Scopes nest and
 * put the previous service back when they end.
 */
#include "suite/message_box.h"

#include <gtest/gtest.h>

using namespace suite;

TEST(MessageBox, RecordingServiceCapturesRequestsAndAnswersFromItsScript) {
    RecordingMessageBox boxes;
    ScopedMessageBoxService scope(boxes);
    boxes.answerNext(MessageAnswer::No);

    EXPECT_EQ(showMessage("Replace?", "Question", MessageIcon::Question, MessageButtons::YesNo),
              MessageAnswer::No);
    // script used up: the default button answers
    EXPECT_EQ(showMessage("Retry?", "Error", MessageIcon::Error, MessageButtons::RetryCancel, 1),
              MessageAnswer::Cancel);
    // Without buttons or a default, the box answers Ok.
    EXPECT_EQ(showMessage("Done", "Info"), MessageAnswer::Ok);

    ASSERT_EQ(boxes.shown().size(), 3u);
    EXPECT_EQ(boxes.shown()[0].text, "Replace?");
    EXPECT_EQ(boxes.shown()[0].caption, "Question");
    EXPECT_EQ(boxes.shown()[0].icon, MessageIcon::Question);
    EXPECT_EQ(boxes.shown()[1].buttons, MessageButtons::RetryCancel);
    EXPECT_EQ(boxes.last().text, "Done");
}

TEST(MessageBox, ScopedServiceRestoresThePreviousOne) {
    RecordingMessageBox outer, inner;
    ScopedMessageBoxService outerScope(outer);
    {
        ScopedMessageBoxService innerScope(inner);
        showMessage("a", "b");
    }
    showMessage("c", "d");
    EXPECT_EQ(inner.shown().size(), 1u);
    ASSERT_EQ(outer.shown().size(), 1u);
    EXPECT_EQ(outer.last().text, "c");
}

TEST(MessageBox, ButtonsMapToAnswers) {
    EXPECT_EQ(answerForButton(MessageButtons::YesNoCancel, 2), MessageAnswer::Cancel);
    EXPECT_EQ(answerForButton(MessageButtons::AbortRetryIgnore, 1), MessageAnswer::Retry);
    // An index past the buttons of OkCancel gives Ok.
    EXPECT_EQ(answerForButton(MessageButtons::OkCancel, 5), MessageAnswer::Ok);
}
