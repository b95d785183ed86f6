%* block %* nested *% comment *%
p :- . :- . p :- not X < 2. q(007) :- $domain(1..2), #show.
r :- s %* trailing
*% .
p :- q
