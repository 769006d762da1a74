#pragma once
// The start routine of recitor.

// Lets one instance run: a second start tells the user, brings the running
// instance to the front and returns false. Otherwise shows the main menu
// without waiting and returns true.
bool RecitorStart();
