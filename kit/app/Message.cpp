// Implemented by the messages work.
