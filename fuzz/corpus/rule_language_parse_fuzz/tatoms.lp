#nherb f/1, g.
#show nherb f/1.
d(1..2).
f(X) #= X + 1 :- d(X).
p(X) :- d(X), f(X) #> 1, g #!= 3, f(1) #<= f(2), g #>= 0, g #< 9.
#hide nherb.
