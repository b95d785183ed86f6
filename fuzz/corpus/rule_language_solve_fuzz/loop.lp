a :- b. b :- a. a :- not c. c :- not a.
