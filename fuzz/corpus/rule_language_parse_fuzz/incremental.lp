#base.
base(1).
#cumulative t.
step(t) :- base(1).
#volatile t.
:- not step(t).
