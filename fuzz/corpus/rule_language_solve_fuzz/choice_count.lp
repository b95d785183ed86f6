x(1..3).
1 { p(X) : x(X) } 2.
ok :- 2 { p(X) : x(X) }.
:- not ok, p(1).
