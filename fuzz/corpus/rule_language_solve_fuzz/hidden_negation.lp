#hide q/1.
q(1..2).
p(X) :- q(X), not r(X). r(X) :- q(X), not p(X).
-s :- p(1). s :- r(2).
compute { not r(1) }.
